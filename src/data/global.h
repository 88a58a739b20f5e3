#pragma once

#include <QByteArray>
#include <QString>

// The program's settings, held in memory from the settings file beside the program
// (section "judge", GBK text; a file that begins with a UTF-8 byte-order mark is UTF-8 and
// stays so). Loaded once on creation, saved on demand and when freed.
class TGlobal {
public:
    // The file beside the executable, named after it with ".ini"; or the given file.
    explicit TGlobal(const QString &iniFileName = QString());
    ~TGlobal();
    TGlobal(const TGlobal &) = delete;
    TGlobal &operator=(const TGlobal &) = delete;

    // Reads every key. loadError() names the file, the lines and the keys, and the program
    // must not start on it, when a saved key's value in the file holds a control character
    // (a tab typed into it: it could never be written back), or a key of the program's
    // stands outside the first "judge" section (before any section line, in another
    // section), where it would go unread; likewise for a file in UTF-16 or one that is
    // there but cannot be read.
    void LoadSettings();
    QString loadError() const { return m_loadError; }
    // Writes every saved key; other keys and sections of the file stay as they are, and so
    // does the line of a key whose value it already holds, byte for byte. The file is
    // readable by its owner only (it holds db_password); a group keeps the read and write
    // access it had. Returns false (with the reason in lastError()) when the file cannot be
    // written, when a key holds a control character, or when the load refused the file:
    // then nothing is written.
    [[nodiscard]] bool SaveSettings();
    QString lastError() const { return m_lastError; }
    // SaveSettings, and on failure an error box naming the file and the reason. For every
    // save that the program makes while it runs, so that no failed save goes unnoticed.
    bool saveAndReport();
    // The text of that box.
    QString saveErrorMessage() const;

    static QString defaultIniFileName();

    // Whether text holds a line break or another control character: such a value would
    // write lines of its own into the file, so no saved key may hold one.
    static bool holdsControlCharacter(const QString &text);
    // The refusal shown when such a value is typed into the field labelled label.
    static QString controlCharacterMessage(const QString &label);

    QString IniFileName;

    QString server_name;
    QString strfd;
    QString strlab1;
    QString strlab2;
    QString strlab3;
    QString strlab4;
    QString strlab5;
    QString strjfz;
    QString stryjezjf;
    QString strjfz2; // read only
    QString strjfz3; // read only
    QString strqy_dy;
    QString strfdxr;
    QString strdxgg;
    QString icom;
    QString strdxnr;
    QString strbtl;
    QString strautopath;
    QString s_czy;
    QString strdyhs;
    QString str_gsmc;
    QString strdybt;
    QString s_hd;
    QString s_gsmc;
    QString s_gsdz;
    // Where the main database is.
    QString db_engine;
    QString db_port;
    QString db_user;
    QString db_password;
    QString db_name;

private:
    struct Key {
        const char *name;
        QString TGlobal::*field;
        const char *defaultValue; // UTF-8
        bool saved;
    };
    static const Key *keys(int *count);

    QString m_lastError;
    QString m_loadError;
};

// The one settings object of the run (created first, freed last).
extern TGlobal *GlobalSettings;
