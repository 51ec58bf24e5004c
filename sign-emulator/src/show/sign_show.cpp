/*
 * Plans the whole show afresh for this one frame, and drops the plan after reading it.
 */
#include "show/sign_show.h"

#include "show/show_plan.h"

namespace signemu {

TimedFrame showAt(const SignMemory& memory, long long elapsedMs, std::time_t hostNow, Animation animation)
{
    return ShowPlan(memory, hostNow).frameAt(elapsedMs, hostNow, animation);
}

} // namespace signemu
