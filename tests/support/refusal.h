#pragma once

#include "platform/text/usererror.h"

#include <QString>

// The message of the refusal (InputRefused) that work throws; empty when it throws none.
template <typename Work>
QString refusalOf(Work work)
{
    try {
        work();
    } catch (const InputRefused &e) {
        return e.message();
    }
    return QString();
}
