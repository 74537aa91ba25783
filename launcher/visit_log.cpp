#include "launcher/visit_log.h"

#include <cstdio>

#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/text_file.h"

std::string SessionEndName(SessionEnd end) {
  switch (end) {
    case SessionEnd::kLeft:
      return "left";
    case SessionEnd::kTime:
      return "time";
    case SessionEnd::kIdle:
      return "idle";
    case SessionEnd::kCarrier:
      return "carrier";
    case SessionEnd::kSysop:
      return "sysop";
    case SessionEnd::kBusy:
      return "busy";
    case SessionEnd::kError:
      break;
  }
  return "error";
}

std::string LogSafeName(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string safe;
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      safe += '\\';
      safe += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      safe += "\\x";
      safe += kHex[byte >> 4];
      safe += kHex[byte & 15];
    } else {
      safe += c;
    }
  }
  return safe;
}

std::string VisitLogLine(const VisitLogEntry& e) {
  return e.dateAndTime + " node " + IntText(e.nodeNumber) + " player " +
         IntText(e.hostPlayerNumber) + " \"" + LogSafeName(e.name) + "\" ended " +
         SessionEndName(e.ended) + " gold " + IntText(e.handBefore) + "+" + IntText(e.bankBefore) +
         " -> " + IntText(e.handAfter) + "+" + IntText(e.bankAfter) + " net " + IntText(e.net);
}

bool AppendVisitLog(const VisitLogEntry& entry) {
  try {
    AppendTextLines(kVisitLogName, {VisitLogLine(entry)});
    return true;
  } catch (const FileError& error) {
    std::fprintf(stderr, "tarnlip: visit log not written: %s\n", error.what());
    return false;
  }
}
