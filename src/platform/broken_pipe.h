#pragma once

namespace platform {

// A reader that goes away (the report piped into `head`, say) must not kill
// the run before its frames reach the sign: writes to it just fail instead.
void surviveBrokenPipes();

} // namespace platform
