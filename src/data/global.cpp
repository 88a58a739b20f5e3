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

// A value as written: quoted when the reader would otherwise lose blanks or quotes.
QByteArray encodeValue(const QString &value)
{
    QByteArray bytes = gbk::encodeGb18030(value);
    bool needsQuotes =
        !bytes.isEmpty()
        && (static_cast<unsigned char>(bytes.front()) <= 0x20 || static_cast<unsigned char>(bytes.back()) <= 0x20
            || ((bytes.front() == '"' || bytes.front() == '\'') && bytes.size() >= 2 && bytes.back() == bytes.front()));
    if (needsQuotes)
        bytes = '"' + bytes + '"';
    return bytes;
}

struct IniFile {
    std::vector<QByteArray> lines; // without line ends
    QByteArray lineEnd = "\r\n";
    QString error; // set when the file exists but could not be read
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
    const QByteArray all = file.readAll();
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
    if (begin < 0)
        return;
    std::vector<bool> seen(size_t(n), false);
    QStringList badLines;
    for (int i = begin + 1; i < end; ++i) {
        QByteArray key, value;
        if (!keyValue(ini.lines[size_t(i)], &key, &value))
            continue;
        const QByteArray lower = key.toLower();
        for (int k = 0; k < n; ++k) {
            if (!seen[size_t(k)] && lower == table[k].name) {
                this->*(table[k].field) = gbk::decode(value);
                seen[size_t(k)] = true;
                if (table[k].saved && holdsControlCharacter(this->*(table[k].field)))
                    badLines << QStringLiteral("第 %1 行：%2").arg(i + 1).arg(QString::fromLatin1(table[k].name));
                break;
            }
        }
    }
    if (!badLines.isEmpty()) {
        m_loadError = QStringLiteral(
                          "设置文件 %1 中下列设置的值含有制表符或其他控制字符，不能再保存，程序不能启动：\n%2\n"
                          "请用文本编辑器改正这些行（或删去它们，使用默认值）后再启动。")
                          .arg(QDir::toNativeSeparators(IniFileName), badLines.join(QLatin1Char('\n')));
    }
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
    IniFile ini = readIni(IniFileName);
    // A file that exists but cannot be read is never replaced: its other keys would be lost.
    if (!ini.error.isEmpty()) {
        m_lastError = ini.error;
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
        const QByteArray line = QByteArray(table[k].name) + '=' + encodeValue(this->*(table[k].field));
        bool replaced = false;
        for (int i = begin + 1; i < insertAt; ++i) {
            QByteArray key, value;
            if (keyValue(ini.lines[size_t(i)], &key, &value) && key.toLower() == table[k].name) {
                ini.lines[size_t(i)] = line;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            ini.lines.insert(ini.lines.begin() + insertAt, line);
            ++insertAt;
        }
    }

    QSaveFile file(IniFileName);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_lastError = file.errorString();
        return false;
    }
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
