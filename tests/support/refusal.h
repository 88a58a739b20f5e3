#pragma once

#include "thrown.h"

#include "platform/text/usererror.h"

#include <QString>

// The message of the refusal (InputRefused) that work throws; empty when it throws none.
template <typename Work>
QString refusalOf(Work work)
{
    return thrownMessage<InputRefused>(work);
}
