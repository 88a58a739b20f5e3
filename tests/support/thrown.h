#pragma once

#include <QString>

// The message of the error of class Error (a UserError) that work throws; empty when it
// throws none.
template <typename Error, typename Work>
QString thrownMessage(Work work)
{
    try {
        work();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}
