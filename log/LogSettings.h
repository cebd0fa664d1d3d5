#ifndef LOGSETTINGS_H
#define LOGSETTINGS_H

#include <QDir>
#include <QMetaType>

// The program's log options. A plain value: it travels to the log thread as a copy, so the
// dialog that owns the original may change or go away meanwhile.
class LogSettings
{
public:
    LogSettings();
    LogSettings(int programLevel, int scriptLevel, int libraryLevel, bool autosave,
                const QDir& autosaveFolder);

    // The folder the daily files go to for a folder's text: the configuration folder for none
    // (an empty text, or "." as the empty folder's path reads).
    static QString fileFolder(const QString& folderText);

    int programLevel;
    int scriptLevel;
    int libraryLevel;
    bool autosave;
    QDir autosaveFolder;
};

Q_DECLARE_METATYPE(LogSettings)

#endif
