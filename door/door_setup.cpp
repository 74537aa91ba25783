#include "door/door_setup.h"

#include "door/text_helpers.h"

namespace {

const std::string kCrLf = "\r\n";

// Columns count from 1. As many characters are replaced as the label has, so the line keeps its
// length while the label fits: "(ASCII)" at column 66 fills 66 to 72.
void Overwrite(std::string& text, size_t column, const std::string& label) {
  text.replace(column - 1, label.size(), label);
}

}  // namespace

std::string KitBanner(const std::string& graphicsMode, int multitasker) {
  std::string banner = " Easy-Door v2.62";
  banner.resize(80, ' ');
  if (graphicsMode == "0")
    Overwrite(banner, 66, "(ASCII)");
  else if (graphicsMode == "1")
    Overwrite(banner, 66, " (ANSI)");
  else if (graphicsMode >= "2")
    Overwrite(banner, 66, "  (AVT)");
  // Stands for 0 and for any value the switch does not list. Each label is 6 characters, filling
  // columns 74 to 79.
  const char* label = " (DOS)";
  switch (multitasker) {
    case 1:
      label = " (WIN)";
      break;
    case 2:
      label = "  (DV)";
      break;
    case 3:
      label = "(DDOS)";
      break;
    case 4:
      label = " (PCM)";
      break;
    case 5:
      label = "(OS/2)";
      break;
    default:
      break;
  }
  Overwrite(banner, 74, label);
  return banner;
}

std::string ProductBanner(const std::string& start) {
  // Cuts a long text and leaves a short one whole for the padding below: the casino's 26
  // characters gain 53 blanks.
  std::string banner = start.substr(0, 79);
  banner.resize(79, ' ');
  return banner;
}

// An entry added or removed in the middle would shift every later text onto another message.
DoorMessages BuildDoorMessages(const DoorCall& call, const std::string& kitBanner) {
  // In the order of DoorMessage (kit/door_settings.h).
  return DoorMessages{
      "\f" + kCrLf + kCrLf + "Sysop Chat Mode Entered...",
      "\xfe ESC to End Chat Mode" + kCrLf,
      kCrLf + "Hello " + call.callerName + ", this is the Sysop." + kCrLf,
      "",
      "",
      kCrLf + kCrLf + "Sysop Chat Mode Ended." + kCrLf,
      kCrLf + kCrLf + "**** Warning - User inactivity timeout in 30 seconds.",
      kCrLf + "**** User inactivity timeout, Hanging Up...",
      "ERROR: ",
      "\fPress S to Stop or P to Pause" + kCrLf,
      "\fPress P to Pause" + kCrLf,
      "P",
      "S",
      " Hanging Up...",
      "No Carrier, Communication Lost.",
      kCrLf + kCrLf + "Data file not found." + kCrLf,
      "  Returning to BBS...",
      "Exceeded  ",
      kCrLf + kCrLf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + kCrLf + kCrLf,
      std::string("More ") + "Y" + "/" + "n" + "? ",
      "Y",
      "N",
      std::string(12, '\b'),
      kitBanner,
      " Paused   ",
      kCrLf + "The Sysop has shelled to DOS...",
      "Sysop DOS Shell Function:" + kCrLf + kCrLf + "Type EXIT to return to door",
      kCrLf + "The Sysop has Returned from DOS, Thanks for Waiting!",
      kCrLf + "**** Warning: Less than 2 minutes remaining this call." + kCrLf,
      call.callerName,
      call.callerLocation,
      call.baudText,
      call.comPort,
      call.graphicsMode,
      call.minutesLeft,
      "Local Mode",
      " min. ",
  };
}

// Only the last entry varies: it is 0 when networkQuery is 1, and 1 for any other result.
DoorSettings BuildDoorSettings(int networkQuery) {
  // In the order of DoorSetting (kit/door_settings.h).
  return DoorSettings{
      55, 15, 120, 18, 72, 23, 1, 27, 1, 0,
      5,  1,  120, 1,  0,  0,  1, 42, 1, static_cast<int16_t>(networkQuery == 1 ? 0 : 1)};
}

void SetUpDoorKit(DoorKit& kit, DoorCall& call, const std::string& productBannerStart) {
  call.callerName = ProperName(call.callerName);
  DoorSettings settings = BuildDoorSettings(DoorNetworkQuery());
  DoorMessages messages = BuildDoorMessages(call, KitBanner(call.graphicsMode, DoorMultitasker()));
  kit.DoorSetup(messages, settings);
  kit.DoorSetOption(DoorSetting::kChatInProgress, 1);
  kit.DoorSetText(DoorMessage::kStatusBanner, ProductBanner(productBannerStart));
}
