#pragma once
// Where songs are read from and videos written to: the external storage root, derived afresh from
// the persistent data path by each user, and the app folder directly under it.
#include <string>

namespace qelt {

// Every "/Android" becomes "@", the text is cut at the first "@", backslashes become "/".
// Pure text work: the file system is neither read nor touched.
std::string storageRootFrom(const std::string& persistentDataPath);

// The same rule for a data path inside `externalStorage` (the platform's external-storage directory),
// applied to the part below that directory only; any other data path gets the plain rule.
std::string storageRootFrom(const std::string& persistentDataPath, const std::string& externalStorage);

// The storage root of the running app.
std::string storageRoot();

// "<root>/Corvatel_qelt", no trailing separator.
std::string appFolder();

}  // namespace qelt
