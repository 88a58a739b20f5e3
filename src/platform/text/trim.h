#pragma once

#include <QString>

namespace text {

// Removes every character up to U+0020 at both ends, as the desk's files and forms
// have always been trimmed; a full-width space (U+3000) stays.
QString trim(const QString &value);

} // namespace text
