#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtEndian>

// The records of a BIFF stream: type and data, in file order. Stops at a record whose
// length runs past the end (the test then sees fewer records than expected).
struct BiffRecord {
    quint16 type = 0;
    QByteArray data;
};

inline QList<BiffRecord> biffRecords(const QByteArray &bytes)
{
    QList<BiffRecord> records;
    qsizetype at = 0;
    while (at + 4 <= bytes.size()) {
        const quint16 type = qFromLittleEndian<quint16>(bytes.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
        if (at + 4 + length > bytes.size())
            break;
        records.append({type, bytes.mid(at + 4, length)});
        at += 4 + length;
    }
    return records;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
