#include "terminal/line_options.h"

#include <cstdlib>
#include <string_view>

#include "platform/paths.h"

LineOptions LineOptionsFromEnvironment() {
  LineOptions options;
  const char* telnet = std::getenv("EWCASINO_TELNET");
  options.telnet = telnet != nullptr && std::string_view(telnet) == "1";
  const char* charset = std::getenv("EWCASINO_CHARSET");
  options.utf8 = charset != nullptr &&
                 (SameIgnoringCase(charset, "UTF-8") || SameIgnoringCase(charset, "UTF8"));
  options.probeCharset = charset != nullptr && SameIgnoringCase(charset, "auto");
  return options;
}
