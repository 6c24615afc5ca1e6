// The kernel's stream layout of a pointer event (an ESSID's), computed with offsetof: the
// Wireless Extensions header's own macros take the offset through a null pointer, which the
// undefined-behaviour checker refuses.
#pragma once
#include <iwlib.h>

#include <cstddef>

constexpr size_t kWifiEvPointOff = offsetof(struct iw_point, length);
constexpr size_t kWifiEvPointLen = IW_EV_LCP_LEN + sizeof(struct iw_point) - kWifiEvPointOff;
