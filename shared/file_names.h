// The names of the files the programs share, each written once. Names are
// matched without regard to case, so a program that has always spelt a file
// its own way names the same file; that spelling stands beside the first,
// as a file that program creates is made with it.
#pragma once

// In the casino directory.
inline constexpr char kCasinoPlayerFile[] = "CASINO.PLY";
inline constexpr char kCasinoPlayerFileOfLauncher[] = "casino.ply";
inline constexpr char kCasinoConfigFile[] = "config.dat";
inline constexpr char kGameOptionsFile[] = "ewcasino.cfg";
inline constexpr char kGameOptionsFileOfCasino[] = "EWCASINO.CFG";
inline constexpr char kEntranceArtFile[] = "embrcas.ans";
inline constexpr char kVisitLogFile[] = "ewcasino.log";

// Per node or per casino record: the prefix, then the number in decimal.
inline constexpr char kExchangeFilePrefix[] = "temp.";
inline constexpr char kExchangeFilePrefixToBridge[] = "Temp.";  // on the casino's pelvan line
inline constexpr char kDropFileCopyPrefix[] = "wyrmtmp.";       // the drop file, its time line set
inline constexpr char kSettlementJournalPrefix[] = "settle.";

// In the host game directory.
inline constexpr char kHostPlayerFile[] = "player.dat";
inline constexpr char kHostPlayerFileToBridge[] = "Player.dat";  // on the casino's pelvan line
inline constexpr char kNewsLogFile[] = "lognow.txt";
inline constexpr char kAddOnListFile[] = "3rdparty.dat";
// The add-on list's line that starts the casino, as installation writes it.
inline constexpr char kAddOnListCall[] = "call ewcasino.bat info.*";
inline constexpr char kBatchFile[] = "ewcasino.bat";
// The casino directory installation makes in it, and the list as a removal
// left it.
inline constexpr char kCasinoDirName[] = "ewcasino";
inline constexpr char kRemovedListFile[] = "uinstll.dat";
