#include "run/banner.h"

ByteString builtInBanner()
{
    ByteString banner("Marqueon v4.0 by Drevanta");
    banner.append(" ");
    banner.append("www.drevanta.com");
    banner.append(".  Version 4.0 of this software demonstrates the ability to send longer strings to the "
                  "Adaptive Micro Systems BetaBrite Prism LED signboard by first allocating additional memory "
                  "to message file A.  In this version of the software, we allocate 2000 bytes.  ");
    return banner;
}
