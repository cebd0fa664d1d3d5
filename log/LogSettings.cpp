/*
 * Constructors and folder rule of the log options; the default has level 3 for each source and
 * autosave off.
 */
#include "log/LogSettings.h"

#include "common/Paths.h"

LogSettings::LogSettings()
    : programLevel(3), scriptLevel(3), libraryLevel(3), autosave(false), autosaveFolder(QString())
{
}

LogSettings::LogSettings(int programLevel, int scriptLevel, int libraryLevel, bool autosave,
                         const QDir& autosaveFolder)
    : programLevel(programLevel),
      scriptLevel(scriptLevel),
      libraryLevel(libraryLevel),
      autosave(autosave),
      autosaveFolder(autosaveFolder)
{
}

QString LogSettings::fileFolder(const QString& folderText)
{
    // Any other text, a relative one included, is returned unchanged.
    return folderText.isEmpty() || folderText == QLatin1String(".") ? configDirPath() : folderText;
}
