#pragma once

#include <QByteArray>

#include <string>
#include <sys/stat.h>

/// The MD5 digest (a check of change, not of trust) of the bytes of the regular file at
/// `file`, whose status the caller has just taken (`status`). The digest is kept with that
/// status, change time included, and the file is read again only when its status differs: a
/// later call for a program left alone costs nothing but the caller's stat, while a program
/// written over in place with its size and modification time put back (which moves only the
/// change time) is read and told apart. A change of the change time that leaves the bytes (a
/// new hard link, a chmod) gives the same digest. Empty when the file is not a regular file, is
/// larger than 512 MiB or cannot be read whole. Safe to call from several threads; a bounded
/// number of files is kept.
QByteArray keptProgramDigest(const std::string& file, const struct stat& status);
