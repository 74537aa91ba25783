#include "host/passwords.h"

#include <crypt.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/record_lock.h"
#include "platform/text_file.h"
#include "platform/write_all.h"

const char kPasswordsFile[] = "passwords";

namespace {

const char kLockFile[] = "passwords.lck";
const char kNewFile[] = "passwords.new";
// A secret: neither the game's group nor anybody else may read it.
constexpr mode_t kSecretFileMode = 0600;

struct PasswordLine {
  std::string name;
  std::string hash;
};

// The file's lines; a line without a colon is no character's and is kept
// as it is when the file is written again.
std::vector<std::string> ReadPasswordLines(const std::string& hostDir) {
  const std::string path = JoinPath(hostDir, kPasswordsFile);
  if (access(path.c_str(), F_OK) != 0) {
    if (errno == ENOENT) return {};
    throw FileError("open", path, errno);
  }
  return SplitLines(ReadWholeFile(path));
}

// The name and hash of a line: the hash has no colon, the name may.
std::optional<PasswordLine> ParseLine(const std::string& line) {
  const size_t colon = line.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  return PasswordLine{line.substr(0, colon), line.substr(colon + 1)};
}

std::optional<std::string> HashOf(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    std::optional<PasswordLine> parsed = ParseLine(line);
    if (parsed && SameIgnoringCase(parsed->name, name)) return parsed->hash;
  }
  return std::nullopt;
}

// The hash `crypt_r` makes of `password` with the setting (or stored hash)
// `setting`; empty when it fails.
std::string Crypt(std::string_view password, const std::string& setting) {
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const std::string phrase(password);
  const char* hash = crypt_r(phrase.c_str(), setting.c_str(), data.get());
  // libxcrypt fails with a text starting with '*', never a valid hash.
  if (hash == nullptr || hash[0] == '*') return "";
  return hash;
}

// Opens a file of the passwords' own, never through a symbolic link, and
// makes its mode the secret one whatever the umask or its earlier mode.
int OpenSecretFile(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kSecretFileMode);
  if (fd < 0) throw FileError("open", path, errno);
  if (fchmod(fd, kSecretFileMode) != 0) {
    const int err = errno;
    close(fd);
    throw FileError("change the mode of", path, err);
  }
  return fd;
}

// Writes the lines to the new file and renames it over the passwords file.
void ReplacePasswordFile(const std::string& hostDir, const std::vector<std::string>& lines) {
  const std::string path = JoinPath(hostDir, kPasswordsFile);
  const std::string newPath = JoinPath(hostDir, kNewFile);
  std::string contents;
  for (const std::string& line : lines) contents += line + "\n";
  FileDescriptor file(OpenSecretFile(newPath, O_WRONLY | O_TRUNC));
  if (!WriteAll(file.get(), contents) || fsync(file.get()) != 0 || !file.Close()) {
    const int err = errno;
    unlink(newPath.c_str());
    throw FileError("write", newPath, err);
  }
  if (rename(newPath.c_str(), path.c_str()) != 0) {
    const int err = errno;
    unlink(newPath.c_str());
    throw FileError("replace", path, err);
  }
}

}  // namespace

std::string HashPassword(std::string_view password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // No random bytes given: libxcrypt takes them from the kernel.
  if (crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) == nullptr)
    throw FileError("make a salt for", kPasswordsFile, errno);
  std::string hash = Crypt(password, setting);
  if (hash.empty()) throw FileError("hash a password for", kPasswordsFile, errno);
  return hash;
}

bool PasswordMatches(std::string_view password, const std::string& hash) {
  const std::string computed = Crypt(password, hash);
  if (computed.empty() || computed.size() != hash.size()) return false;
  // Every byte looked at, so the time taken tells nothing of where they differ.
  unsigned char differ = 0;
  for (size_t i = 0; i < hash.size(); ++i)
    differ |= static_cast<unsigned char>(computed[i] ^ hash[i]);
  return differ == 0;
}

std::optional<std::string> StoredPasswordHash(const std::string& hostDir, std::string_view name) {
  return HashOf(ReadPasswordLines(hostDir), name);
}

bool AddPassword(const std::string& hostDir, const std::string& name, const std::string& hash) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127)
      throw FileError("add a password to", JoinPath(hostDir, kPasswordsFile), 0,
                      "the name holds a control byte");
  const std::string lockPath = JoinPath(hostDir, kLockFile);
  FileDescriptor lock(OpenSecretFile(lockPath, O_RDWR));
  if (!LockRegion(lock.get(), lockPath, 0, 1, F_WRLCK, kLockPatience))
    throw FileError("lock", lockPath, 0, "held by another process past all patience");
  std::vector<std::string> lines = ReadPasswordLines(hostDir);
  if (HashOf(lines, name)) return false;
  lines.push_back(name + ":" + hash);
  ReplacePasswordFile(hostDir, lines);
  return true;
}
