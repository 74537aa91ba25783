#include "sysop/error_trap.h"

#include <cerrno>
#include <cstring>

FileCondition ConditionOf(int errnum) {
  switch (errnum) {
    case EIO:
      return FileCondition::DeviceFailure;
    case EINVAL:
    case ENAMETOOLONG:
    case EILSEQ:
      return FileCondition::BadName;
    case ENODEV:
    case ENXIO:
      return FileCondition::DriveUnavailable;
    case ENOMEDIUM:
      return FileCondition::DriveNotReady;
    default:
      return FileCondition::Other;
  }
}

std::string ConditionMessage(FileCondition condition) {
  switch (condition) {
    case FileCondition::DeviceFailure:
      return "You should probably format the diskette.";
    case FileCondition::BadName:
      return "The drive name you specified was not correct.";
    case FileCondition::DriveUnavailable:
      return "The drive you named is unavailable.";
    case FileCondition::DriveNotReady:
      return "The drive was not ready. Check the drive!";
    default:
      return "An unexpected FATAL error has occurred.";
  }
}

void EndWithError(Console& console, FileCondition condition) {
  if (!console.AtLineStart()) console.WriteLine("");
  console.WriteLine(ConditionMessage(condition));
  throw UtilityEnd{1};
}

std::string RemedyFor(int errnum) {
  switch (errnum) {
    case ENOENT:
    case ENOTDIR:
      return "check the path (it must name the Wyrmhold directory or a file in it)";
    case EACCES:
    case EPERM:
      return "run quillby as the owner of the files, or give its user access";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "free space on the disk and try again";
    case EROFS:
      return "mount the file system writable and try again";
    case EISDIR:
      return "move the directory of that name out of the way";
    default:
      return "mend the cause and try again";
  }
}

std::string FailureLine(const std::string& what, int errnum) {
  return what + ": " + std::strerror(errnum) + ": " + RemedyFor(errnum);
}

std::string FailureLine(const FileError& error) {
  return std::string(error.what()) + ": " + RemedyFor(error.errnum());
}
