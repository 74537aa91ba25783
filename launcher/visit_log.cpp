#include "launcher/visit_log.h"

#include <cstdio>

#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/text_file.h"
#include "shared/file_names.h"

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
    // Unsigned, so that a byte above 0x7F does not turn negative where char is signed and index
    // kHex out of bounds: byte 0xE9 gives digits 14 and 9, written \xE9.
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

namespace {

// The line's parts around the word for how the visit ended: who (after the
// date), then what it did to the gold.
std::string WhoText(const VisitLogEntry& e) {
  return " node " + IntText(e.nodeNumber) + " player " + IntText(e.hostPlayerNumber) + " \"" +
         LogSafeName(e.name) + "\" ended ";
}

std::string GoldText(const VisitLogEntry& e) {
  return " gold " + IntText(e.handBefore) + "+" + IntText(e.bankBefore) + " -> " +
         IntText(e.handAfter) + "+" + IntText(e.bankAfter) + " net " + IntText(e.net);
}

}  // namespace

std::string VisitLogLine(const VisitLogEntry& e) {
  return e.dateAndTime + WhoText(e) + SessionEndName(e.ended) + GoldText(e);
}

bool VisitLogged(const VisitLogEntry& entry, int64_t offset) {
  std::vector<std::string> lines;
  try {
    lines = ReadLinesWrittenSince(kVisitLogFile, offset);
  } catch (const FileError&) {
    return false;  // none yet, or unreadable: appending says what is wrong
  }
  const std::string who = WhoText(entry);
  const std::string gold = GoldText(entry);
  const size_t dateLength = entry.dateAndTime.size();
  for (const std::string& line : lines) {
    if (line.size() < dateLength + who.size() + gold.size()) continue;
    if (line.compare(dateLength, who.size(), who) != 0 || !line.ends_with(gold)) continue;
    const size_t how = dateLength + who.size();
    if (line.substr(how, line.size() - how - gold.size()) != SessionEndName(SessionEnd::kBusy))
      return true;
  }
  return false;
}

bool AppendVisitLog(const VisitLogEntry& entry) {
  try {
    AppendTextLines(kVisitLogFile, {VisitLogLine(entry)});
    return true;
  } catch (const FileError& error) {
    std::fprintf(stderr, "tarnlip: visit log not written: %s\n", error.what());
    return false;
  }
}
