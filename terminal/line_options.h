// How the caller's line is to be spoken, from the environment the BBS (or
// the sysop's wrapper) gives the door; children inherit it.
#pragma once

struct LineOptions {
  bool telnet = false;  // EWCASINO_TELNET=1: a raw telnet connection
  bool utf8 = false;    // EWCASINO_CHARSET=UTF-8: the caller's terminal decodes UTF-8
  // EWCASINO_CHARSET=auto: the door asks the terminal (terminal/charset_probe.h)
  // at the line's start and puts the answer in the environment as UTF-8 or CP437.
  bool probeCharset = false;
};

LineOptions LineOptionsFromEnvironment();
