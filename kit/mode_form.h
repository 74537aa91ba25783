// What the kit sends, in the form of the caller's terminal mode. The door's
// texts and files are written for ANSI terminals; they reach each caller
// as that caller's terminal reads them:
//   ANSI:   as they are, but a form feed becomes "\e[2J\e[H" (clear and
//           home, keeping the colours, as a BBS terminal's form feed does),
//           so that terminals that ignore the byte clear as well.
//   AVATAR: colours and cursor moves as AVATAR codes (a clear is a form
//           feed); other escape sequences are dropped.
//   plain:  no escape sequence at all: colours are dropped, a clear is a
//           form feed, cursor moves become the blanks, backspaces and
//           CR LFs that come closest, moves up are dropped.
// The kit's own AVATAR codes pass as they are. Where the cursor stands is
// followed through what is sent, for the moves of plain mode and the kit's
// DoorLocate and DoorCenter.
#pragma once

#include <string>
#include <string_view>

#include "kit/render.h"
#include "terminal/cursor_tracker.h"
#include "terminal/escape_tokens.h"

class ModeForm {
 public:
  // `converts` false: the bytes pass unchanged and are only followed (the
  // local screen, which reads them all).
  ModeForm(TerminalMode mode = TerminalMode::kAnsi, bool converts = false, int textRows = 23);

  // The bytes in the mode's form. A sequence split across two calls comes
  // out whole with the second.
  std::string Translate(std::string_view bytes);
  // The rest of a sequence left unfinished, in the mode's form.
  std::string Finish();

  const Cursor& cursor() const { return tracker_.cursor(); }
  void Home() { tracker_.Home(); }

 private:
  void Form(const Token& token, std::string& out);
  void Csi(const Token& token, std::string& out);
  void Sgr(std::string_view params, std::string& out);
  void Send(std::string_view bytes, std::string& out);

  TerminalMode mode_;
  bool converts_;
  EscapeTokenizer tokens_;
  CursorTracker tracker_;
  int attribute_ = 7;  // the caller's colours as AVATAR codes set them
};
