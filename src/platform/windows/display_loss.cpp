#include "platform/display_loss.h"

namespace platform {

// The desktop a Windows program draws on does not go away under it; a
// remote session that drops keeps the program's desktop alive.
void handleDisplayLoss(DisplayLostHandler /*handler*/) {}

} // namespace platform
