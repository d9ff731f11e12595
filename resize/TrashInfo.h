#pragma once

#include <ctime>
#include <string>
#include <string_view>

/// The bytes of a path as a `.trashinfo` file keeps them: letters, digits, "-_.!~*'()" and '/'
/// stay, every other byte (UTF-8 or not) becomes "%XX".
std::string PercentEncodePath(std::string_view bytes);

/// The text of a `.trashinfo` file: the group line, `Path=` (already encoded) and `DeletionDate=`
/// in local time as YYYY-MM-DDThh:mm:ss.
std::string TrashInfoText(std::string_view encodedPath, std::time_t deletedAt);
