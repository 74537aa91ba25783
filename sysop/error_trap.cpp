/*
 * Sorts system error numbers into a few conditions and decides whether the utility goes on or
 * ends. ReadCondition and DirectoryCondition settle the numbers special to their operation and
 * leave the rest to ConditionOf. ErrorTrap returns for the two harmless conditions and hands the
 * others to EndWithError, which throws UtilityEnd with exit code 1.
 */
#include "sysop/error_trap.h"

#include <cerrno>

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

FileCondition ReadCondition(int errnum) {
  // ENOENT counts as a missing file only here; ConditionOf gives Other for it, so creating a
  // directory under a missing parent ends the utility.
  return errnum == ENOENT ? FileCondition::FileMissing : ConditionOf(errnum);
}

// A path the system refuses to create counts as one that exists already; a
// missing parent (the host directory is not there) is any other error.
FileCondition DirectoryCondition(int errnum) {
  switch (errnum) {
    case EEXIST:
    case EACCES:
    case EPERM:
    case EROFS:
      return FileCondition::DirectoryExists;
    default:
      return ConditionOf(errnum);
  }
}

void ErrorTrap(Console& console, FileCondition condition) {
  switch (condition) {
    case FileCondition::DirectoryExists:
      if (!console.AtLineStart()) console.WriteLine("");
      console.WriteLine("Directory already exists.");
      return;
    case FileCondition::FileMissing:
      return;
    default:
      EndWithError(console, condition);
  }
}

void EndWithError(Console& console, FileCondition condition) {
  // This text stands for Other and for any condition without a case below.
  const char* message = "An unexpected FATAL error has occurred.";
  switch (condition) {
    case FileCondition::DeviceFailure:
      message = "You should probably format the diskette.";
      break;
    case FileCondition::BadName:
      message = "The drive name you specified was not correct.";
      break;
    case FileCondition::DriveUnavailable:
      message = "The drive you named is unavailable.";
      break;
    case FileCondition::DriveNotReady:
      message = "The drive was not ready. Check the drive!";
      break;
    default:
      break;
  }
  if (!console.AtLineStart()) console.WriteLine("");
  console.WriteLine(message);
  throw UtilityEnd{1};
}

void TrapReadFailure(Console& console, int errnum) {
  // For ENOENT this writes nothing and returns, and the next line ends the utility with the
  // general message. Any other number ends it inside this call with the message of its own
  // condition.
  ErrorTrap(console, ReadCondition(errnum));  // returns for a missing file
  EndWithError(console, FileCondition::Other);
}
