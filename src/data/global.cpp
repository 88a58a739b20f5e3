#include "global.h"

#include "platform/desktop/desktop.h"
#include "platform/text/gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <vector>

TGlobal *GlobalSettings = nullptr;

namespace {

const char *const sectionName = "judge";
const char *const sectionHeader = "[Judge]";

QByteArray trimmedBytes(const QByteArray &line)
{
    qsizetype b = 0;
    qsizetype e = line.size();
    while (b < e && static_cast<unsigned char>(line.at(b)) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(line.at(e - 1)) <= 0x20)
        --e;
    return line.mid(b, e - b);
}

// "[name]" -> name, or an empty array for any other line.
QByteArray sectionOf(const QByteArray &line)
{
    const QByteArray t = trimmedBytes(line);
    if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']'))
        return trimmedBytes(t.mid(1, t.size() - 2));
    return {};
}

bool isComment(const QByteArray &t)
{
    return t.isEmpty() || t.startsWith(';') || t.startsWith('#');
}

// Splits "key=value" as the INI reader of the original did: blanks around both trimmed,
// one pair of matching quotes around the value removed.
bool keyValue(const QByteArray &line, QByteArray *key, QByteArray *value)
{
    const QByteArray t = trimmedBytes(line);
    if (isComment(t) || t.startsWith('['))
        return false;
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0)
        return false;
    *key = trimmedBytes(t.left(eq));
    QByteArray v = trimmedBytes(t.mid(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

// A file beginning with a UTF-8 byte-order mark (an editor's "UTF-8 with BOM") holds UTF-8
// text and is written back so; any other file is GBK.
QString decodeValue(const QByteArray &bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : gbk::decode(bytes);
}

// A value as written: quoted when the reader would otherwise lose blanks or quotes.
QByteArray encodeValue(const QString &value, bool utf8)
{
    QByteArray bytes = utf8 ? value.toUtf8() : gbk::encodeGb18030(value);
    bool needsQuotes =
        !bytes.isEmpty()
        && (static_cast<unsigned char>(bytes.front()) <= 0x20 || static_cast<unsigned char>(bytes.back()) <= 0x20
            || ((bytes.front() == '"' || bytes.front() == '\'') && bytes.size() >= 2 && bytes.back() == bytes.front()));
    if (needsQuotes)
        bytes = '"' + bytes + '"';
    return bytes;
}

const QByteArray utf8Bom("\xEF\xBB\xBF");

struct IniFile {
    std::vector<QByteArray> lines; // without line ends (and without a byte-order mark)
    QByteArray lineEnd = "\r\n";
    bool utf8 = false;  // began with the UTF-8 byte-order mark
    bool utf16 = false; // began with a UTF-16 byte-order mark: no line of it can be read
    QString error;      // set when the file exists but could not be read
};

IniFile readIni(const QString &path)
{
    IniFile ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            ini.error = file.errorString();
        return ini;
    }
    QByteArray all = file.readAll();
    if (all.startsWith(utf8Bom)) {
        ini.utf8 = true;
        all.remove(0, utf8Bom.size());
    } else if (all.startsWith("\xFF\xFE") || all.startsWith("\xFE\xFF")) {
        ini.utf16 = true;
    }
    if (all.contains("\r\n"))
        ini.lineEnd = "\r\n";
    else if (all.contains('\n'))
        ini.lineEnd = "\n";
    QList<QByteArray> parts = all.split('\n');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    for (QByteArray p : parts) {
        if (p.endsWith('\r'))
            p.chop(1);
        ini.lines.push_back(p);
    }
    return ini;
}

// Index range [begin, end) of the lines of the first section named "judge" (any case),
// begin being the header line; {-1, -1} when there is none.
std::pair<int, int> findSection(const IniFile &ini)
{
    int begin = -1;
    for (int i = 0; i < int(ini.lines.size()); ++i) {
        const QByteArray s = sectionOf(ini.lines[size_t(i)]);
        if (s.isEmpty())
            continue;
        if (begin >= 0)
            return {begin, i};
        if (s.toLower() == sectionName)
            begin = i;
    }
    return {begin, begin >= 0 ? int(ini.lines.size()) : -1};
}

} // namespace

const TGlobal::Key *TGlobal::keys(int *count)
{
    static const Key table[] = {
        {"server_name", &TGlobal::server_name, "127.0.0.1", true},
        {"strfd", &TGlobal::strfd, "01", true},
        {"strlab1", &TGlobal::strlab1, "", true},
        {"strlab2", &TGlobal::strlab2, "", true},
        {"strlab3", &TGlobal::strlab3, "", true},
        {"strlab4", &TGlobal::strlab4, "", true},
        {"strlab5", &TGlobal::strlab5, "", true},
        {"strjfz", &TGlobal::strjfz, "1", true},
        {"stryjezjf", &TGlobal::stryjezjf, "1", true},
        {"strjfz2", &TGlobal::strjfz2, "1", false},
        {"strjfz3", &TGlobal::strjfz3, "1", false},
        {"strqy_dy", &TGlobal::strqy_dy, "Y", true},
        {"strfdxr", &TGlobal::strfdxr, "N", true},
        {"strdxgg", &TGlobal::strdxgg, "Quillon软件 0571-88886666", true},
        {"icom", &TGlobal::icom, "1", true},
        {"strdxnr", &TGlobal::strdxnr, "", true},
        {"strbtl", &TGlobal::strbtl, "115200", true},
        {"strautopath", &TGlobal::strautopath, "", true},
        {"s_czy", &TGlobal::s_czy, "admin", true},
        {"strdyhs", &TGlobal::strdyhs, "5", true},
        {"str_gsmc", &TGlobal::str_gsmc, "Quillon学校", true},
        {"strdybt", &TGlobal::strdybt, "Quillon学校", true},
        {"s_hd", &TGlobal::s_hd, "QX7K2M9P4A", true},
        {"s_gsmc", &TGlobal::s_gsmc, "Quillon软件", true},
        {"s_gsdz", &TGlobal::s_gsdz, "文一西路 88 号", true},
        {"db_engine", &TGlobal::db_engine, "sqlite", true},
        {"db_port", &TGlobal::db_port, "10064", true},
        {"db_user", &TGlobal::db_user, "sa", true},
        {"db_password", &TGlobal::db_password, "480957Tqmzle", true},
        {"db_name", &TGlobal::db_name, "xxsfdb", true},
    };
    *count = int(sizeof table / sizeof table[0]);
    return table;
}

QString TGlobal::defaultIniFileName()
{
    QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("examdesk");
    return desktop::programFolder() + QLatin1Char('/') + base + QStringLiteral(".ini");
}

TGlobal::TGlobal(const QString &iniFileName)
    : IniFileName(iniFileName.isEmpty() ? defaultIniFileName() : iniFileName)
{
    LoadSettings();
}

TGlobal::~TGlobal()
{
    // Nobody is left to tell here: the program saves and reports before freeing it.
    static_cast<void>(SaveSettings());
}

void TGlobal::LoadSettings()
{
    const IniFile ini = readIni(IniFileName);
    const auto [begin, end] = findSection(ini);
    int n = 0;
    const Key *table = keys(&n);
    for (int k = 0; k < n; ++k)
        this->*(table[k].field) = QString::fromUtf8(table[k].defaultValue);
    m_loadError.clear();
    const QString file = QDir::toNativeSeparators(IniFileName);
    // Defaults in place of a file that is there would move the desk to the embedded database.
    if (!ini.error.isEmpty()) {
        m_loadError = QStringLiteral("设置文件 %1 读不出来（%2），程序不能启动。\n"
                                     "请让启动程序的系统账户能读这个文件后再启动。")
                          .arg(file, ini.error);
        return;
    }
    if (ini.utf16) {
        m_loadError = QStringLiteral("设置文件 %1 是 UTF-16（Unicode）编码的，程序读不了它，不能启动。\n"
                                     "请用文本编辑器把它另存为 ANSI（GBK）或 UTF-8 编码后再启动。")
                          .arg(file);
        return;
    }
    const auto keyIndex = [&](const QByteArray &key) {
        const QByteArray lower = key.toLower();
        for (int k = 0; k < n; ++k) {
            if (lower == table[k].name)
                return k;
        }
        return -1;
    };
    std::vector<bool> seen(size_t(n), false);
    QStringList badLines;
    QStringList outsideLines;
    for (int i = 0; i < int(ini.lines.size()); ++i) {
        QByteArray key, value;
        if (!keyValue(ini.lines[size_t(i)], &key, &value))
            continue;
        const int k = keyIndex(key);
        if (k < 0)
            continue;
        const QString where = QStringLiteral("第 %1 行：%2").arg(i + 1).arg(QString::fromLatin1(table[k].name));
        // A key of the program's outside the section it reads (before any section line, in
        // another section, in a second section of the same name) would go unread.
        if (i <= begin || i >= end) {
            outsideLines << where;
            continue;
        }
        if (seen[size_t(k)])
            continue;
        this->*(table[k].field) = decodeValue(value, ini.utf8);
        seen[size_t(k)] = true;
        if (table[k].saved && holdsControlCharacter(this->*(table[k].field)))
            badLines << where;
    }
    QStringList errors;
    if (!badLines.isEmpty()) {
        errors << QStringLiteral("设置文件 %1 中下列设置的值含有制表符或其他控制字符，不能再保存，程序不能启动：\n%2\n"
                                 "请用文本编辑器改正这些行（或删去它们，使用默认值）后再启动。")
                      .arg(file, badLines.join(QLatin1Char('\n')));
    }
    if (!outsideLines.isEmpty()) {
        errors << QStringLiteral(
                      "设置文件 %1 中下列设置不在程序读取的 [Judge] 节内，程序读不到它们，不能启动：\n%2\n"
                      "请用文本编辑器把它们移到文件中第一个 [Judge] 节内（文件中没有这一节时，在它们前面加一行 "
                      "[Judge]），每个设置只写一次，然后再启动。")
                      .arg(file, outsideLines.join(QLatin1Char('\n')));
    }
    m_loadError = errors.join(QStringLiteral("\n\n"));
}

bool TGlobal::saveAndReport()
{
    if (SaveSettings())
        return true;
    desktop::error(saveErrorMessage());
    return false;
}

QString TGlobal::saveErrorMessage() const
{
    return QStringLiteral("设置没有保存到文件 %1：\n%2").arg(QDir::toNativeSeparators(IniFileName), m_lastError);
}

bool TGlobal::holdsControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

QString TGlobal::controlCharacterMessage(const QString &label)
{
    return QStringLiteral("%1不能含有换行符或其他控制字符！").arg(label);
}

bool TGlobal::SaveSettings()
{
    int n = 0;
    const Key *table = keys(&n);
    for (int k = 0; k < n; ++k) {
        if (table[k].saved && holdsControlCharacter(this->*(table[k].field))) {
            m_lastError = QStringLiteral("设置 %1 含有换行符或其他控制字符，设置文件没有保存。")
                              .arg(QString::fromLatin1(table[k].name));
            return false;
        }
    }
    // A file the load refused stays as it is for the centre to mend: nothing is added to it.
    if (!m_loadError.isEmpty()) {
        m_lastError = m_loadError;
        return false;
    }
    IniFile ini = readIni(IniFileName);
    // A file that exists but cannot be read is never replaced: its other keys would be lost.
    if (!ini.error.isEmpty()) {
        m_lastError = ini.error;
        return false;
    }
    if (ini.utf16) {
        m_lastError = QStringLiteral("设置文件是 UTF-16（Unicode）编码的，程序不能改写它。");
        return false;
    }
    auto [begin, end] = findSection(ini);
    if (begin < 0) {
        if (!ini.lines.empty() && !trimmedBytes(ini.lines.back()).isEmpty())
            ini.lines.emplace_back();
        ini.lines.emplace_back(sectionHeader);
        begin = int(ini.lines.size()) - 1;
        end = int(ini.lines.size());
    }
    // Where the section's content ends, before any blank lines that separate it from the next.
    int insertAt = end;
    while (insertAt - 1 > begin && trimmedBytes(ini.lines[size_t(insertAt - 1)]).isEmpty())
        --insertAt;
    for (int k = 0; k < n; ++k) {
        if (!table[k].saved)
            continue;
        const QString &field = this->*(table[k].field);
        bool found = false;
        for (int i = begin + 1; i < insertAt; ++i) {
            QByteArray key, value;
            if (keyValue(ini.lines[size_t(i)], &key, &value) && key.toLower() == table[k].name) {
                // A line that already reads as the value stays byte for byte (bytes that are
                // no text of the file's encoding would not come back from the value).
                if (decodeValue(value, ini.utf8) != field)
                    ini.lines[size_t(i)] = QByteArray(table[k].name) + '=' + encodeValue(field, ini.utf8);
                found = true;
                break;
            }
        }
        if (!found) {
            const QByteArray line = QByteArray(table[k].name) + '=' + encodeValue(field, ini.utf8);
            ini.lines.insert(ini.lines.begin() + insertAt, line);
            ++insertAt;
        }
    }

    // Never readable by others; a group the centre let read and write it (two system
    // accounts of one desk) keeps doing so.
    const QFileDevice::Permissions group = QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | (QFile::permissions(IniFileName) & group);
    QSaveFile file(IniFileName);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions)) {
        m_lastError = file.errorString();
        return false;
    }
    if (ini.utf8)
        file.write(utf8Bom);
    for (const QByteArray &line : ini.lines) {
        file.write(line);
        file.write(ini.lineEnd);
    }
    if (!file.commit()) {
        m_lastError = file.errorString();
        return false;
    }
    m_lastError.clear();
    return true;
}
