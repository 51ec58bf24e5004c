#include "run/banner.h"

ByteString builtInBanner()
{
    // One literal, made once: the title, the address and the notice.
    return ByteString("Marqueon v4.0 by Drevanta"
                      " "
                      "www.drevanta.com"
                      ".  Version 4.0 of this software demonstrates the ability to send longer strings to the "
                      "Adaptive Micro Systems BetaBrite Prism LED signboard by first allocating additional memory "
                      "to message file A.  In this version of the software, we allocate 2000 bytes.  ");
}
