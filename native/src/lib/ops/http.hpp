// The host's HTTP operation, reached as plugin:http|fetch: one request, answered whole.
// Only http and https; every address, each redirect's included, must pass the guard.
#pragma once

#include <cstddef>
#include <vector>

#include "lib/ops/op.hpp"

namespace swk::ops {

struct HttpLimits {
  std::size_t max_body = 8u << 20;    // a longer answer body fails the request
  long default_timeout_ms = 30000;    // when the call names no timeoutMs
  long max_timeout_ms = 120000;
  int max_redirects = 5;
};

// fetch {method?, url, headers?, body?, timeoutMs?} -> {status, statusText, headers, body, url}.
std::vector<OpCommand> http_commands(UrlGuard guard, HttpLimits limits = {});

}  // namespace swk::ops
