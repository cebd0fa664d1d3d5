/*
 * Asks the user for file names through a QFileDialog run by OpenBoxes rather than by its own exec,
 * so the window's STOP keeps working while the dialog is up. The single-file choices share
 * chooseOne, which sets the accept mode and the matching file mode, and every choice ends in
 * choose, which gives an empty list unless the dialog was accepted. current() hands out the
 * installed chooser, or else a built-in standard one.
 */
#include "common/FileChooser.h"

#include <QFileDialog>

#include "common/OpenBoxes.h"

namespace {

// Not owned; while null, current() returns the standard chooser.
FileChooser* installed = nullptr;

// The chosen files, none when cancelled; the window's STOP works meanwhile (OpenBoxes).
QStringList choose(QFileDialog& dialog)
{
    if (OpenBoxes::run(&dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString chooseOne(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                  QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // value(0) turns a cancelled dialog's empty list into an empty QString.
    return choose(dialog).value(0);
}

} // namespace

QString FileChooser::openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter)
{
    return chooseOne(parent, caption, folder, filter, QFileDialog::AcceptOpen);
}

QString FileChooser::saveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter)
{
    return chooseOne(parent, caption, folder, filter, QFileDialog::AcceptSave);
}

QStringList FileChooser::openFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter)
{
    QFileDialog dialog(parent, caption, folder, filter);
    // The accept mode stays at QFileDialog's default, which is open.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return choose(dialog);
}

QString FileChooser::saveFileNameWithSuffix(QWidget* parent, const QString& caption, const QString& folder,
                                            const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds this suffix only when the typed name has none of its own; the file mode stays at the
    // dialog's default.
    dialog.setDefaultSuffix(defaultSuffix);
    return choose(dialog).value(0);
}

FileChooser* FileChooser::current()
{
    // Built on the first call and kept for the program's life, so install(nullptr) can always fall
    // back to it.
    static FileChooser standard;
    return installed ? installed : &standard;
}

void FileChooser::install(FileChooser* chooser)
{
    installed = chooser;
}
