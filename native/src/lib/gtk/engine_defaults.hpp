// Settings the web processes start with unless the user's environment already sets them. Pure: no
// GTK here, so the rule is unit-tested.
#pragma once

#include <functional>
#include <span>

namespace swk::gtk {

struct EnvDefault {
  const char* name;
  const char* value;
};

inline constexpr EnvDefault kEngineDefaults[] = {
    // Each web process costs tens of MB more with the DMA-BUF renderer under X servers without GPU.
    {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
    // The script engine's optimising tier holds ~8 MiB of compiled code and its data in the web
    // process; the interface's hot paths (paging, rendering a chapter) are as quick on the
    // baseline tier, which stays on.
    {"JSC_useDFGJIT", "0"},
    // The baseline tier compiles a function after a few hundred calls or loop turns by default,
    // so much of the code that runs once at start is compiled and kept (~4.5 MiB). Ten times the
    // count leaves that code to the interpreter; paging's code still reaches the tier.
    {"JSC_thresholdForJITAfterWarmUp", "5000"},
    {"JSC_thresholdForJITSoon", "1000"},
};

// Sets each default whose variable is unset; a variable the user set, even to nothing, is kept.
inline void apply_env_defaults(std::span<const EnvDefault> defaults, const std::function<const char*(const char*)>& env,
                               const std::function<void(const char*, const char*)>& set) {
  for (const auto& d : defaults)
    if (!env(d.name)) set(d.name, d.value);
}

}  // namespace swk::gtk
