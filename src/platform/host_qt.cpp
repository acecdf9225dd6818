/*
 * Implements the program's host services with Qt: message boxes, file and colour dialogues,
 * clipboard, links, beep and quitting. InstallQtHost fills a Host record with lambdas and installs
 * it, so callers work with Windows-style flags, UTF-16 text and packed colours and see no Qt
 * types. The helpers above it translate between the two sides. The dialogues run modally and
 * return the answer directly, and each asks for its owner window when it opens, not when the host
 * is installed.
 */
#include "platform/host_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include "foundation/host.h"

namespace tessaly {

namespace {

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// The low four bits of the style choose the buttons and the next four the icon. With the usual
// Windows values MB_YESNO | MB_ICONQUESTION is 0x24: 0x4 gives Yes and No here, 0x20 gives the
// question mark in IconFor. An unlisted button set falls back to a lone OK.
QMessageBox::StandardButtons ButtonsFor(unsigned style) {
  switch (style & 0xF) {
    case MB_OKCANCEL:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
      return QMessageBox::Yes | QMessageBox::No;
    default:
      return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconFor(unsigned style) {
  switch (style & 0xF0) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// Escape reports the Cancel button of a box that has one, hence IDCANCEL; a box with only OK gives
// IDOK.
int AnswerFor(int button) {
  switch (button) {
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    case QMessageBox::Cancel:
      return IDCANCEL;
    default:
      return IDOK;
  }
}

std::optional<std::filesystem::path> RunFileDialog(QWidget* owner, const FileDialogRequest& request,
                                                   bool save) {
  QFileDialog dialog(owner, Q(request.title));
  dialog.setObjectName(kHostFileDialogName);
  // Qt's own dialog: the same on every desktop, and one a test can drive.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A save may name a new file, so `mustExist` counts only when opening.
  dialog.setFileMode(save || !request.mustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.filter.empty())
    dialog.setNameFilters(QtNameFilters(request.filter).split(QStringLiteral(";;")));
  // The default extension completes a name typed for saving; a file being opened exists
  // with the name it has (on this system programs have no extension at all).
  if (save && !request.defaultExtension.empty()) dialog.setDefaultSuffix(Q(request.defaultExtension));
  if (!request.initialName.empty()) {
    // decodeName here and encodeName on the result convert between path bytes and QString by the
    // same file-name encoding, so a chosen name comes back as the bytes the file system uses.
    const QString initial = QFile::decodeName(request.initialName.c_str());
    std::error_code ec;
    // The error_code overload does not throw: a path that does not exist or cannot be read counts
    // as no directory and is offered as a file name.
    if (std::filesystem::is_directory(request.initialName, ec))
      dialog.setDirectory(initial);
    else
      dialog.selectFile(initial);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(QFile::encodeName(dialog.selectedFiles().front()).toStdString());
}

}  // namespace

// Turns tab-separated pairs of description and patterns into Qt's filter syntax. "Wad files
// (*.wad)", "*.wad", "All files", "*.*" become "Wad files (*.wad);;All files (*)": patterns
// already in the description are cut off first, so they do not appear twice. "*.*" becomes "*"
// because Qt would match only names with a dot.
QString QtNameFilters(const std::u16string& filter) {
  const QStringList parts = Q(filter).split(u'\t');
  QStringList filters;
  static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  // A last part without a partner, such as the empty one after a closing tab, is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    description.remove(trailingPatterns);
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
      patterns << (pattern.trimmed() == u"*.*" ? QStringLiteral("*") : pattern.trimmed());
    if (description.isEmpty() && patterns.isEmpty()) continue;
    filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
  }
  return filters.join(QStringLiteral(";;"));
}

void InstallQtHost(HostOwnerFn ownerFn) {
  // An `ownerFn` that is set decides alone, even when it returns null; the active window is used
  // only without one.
  auto owner = [ownerFn]() -> QWidget* { return ownerFn ? ownerFn() : QApplication::activeWindow(); };
  Host host;
  host.messageBox = [owner](const std::u16string& text, const std::u16string& caption, unsigned style) {
    QMessageBox box(IconFor(style), Q(caption), Q(text), ButtonsFor(style), owner());
    box.setObjectName(kHostMessageBoxName);
    box.setTextFormat(Qt::PlainText);  // texts name files, whose names are not markup
    return AnswerFor(box.exec());
  };
  host.openFile = [owner](const FileDialogRequest& request) {
    return RunFileDialog(owner(), request, false);
  };
  host.saveFile = [owner](const FileDialogRequest& request) { return RunFileDialog(owner(), request, true); };
  host.chooseColour = [owner](uint32_t initial, std::array<uint32_t, 16>& custom) -> std::optional<uint32_t> {
    // Colours are packed with red in the low byte: 0x0000FF becomes QColor(255, 0, 0), and fromQt
    // packs that back to 0x0000FF.
    auto toQt = [](uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); };
    auto fromQt = [](const QColor& c) {
      return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
             (static_cast<uint32_t>(c.blue()) << 16);
    };
    // Qt keeps custom colours in one store for the whole program, so the caller's sixteen are
    // loaded before the dialogue is made.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, toQt(custom[i]));
    QColorDialog dialog(toQt(initial), owner());
    dialog.setObjectName(kHostColourDialogName);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    // Read back before the cancel check, so custom colours the person defined are kept even when
    // no colour is chosen.
    for (int i = 0; i < 16; ++i) custom[i] = fromQt(QColorDialog::customColor(i));
    if (!chosen) return std::nullopt;
    return fromQt(dialog.selectedColor());
  };
  host.setClipboard = [](const std::string& format, const std::vector<uint8_t>& bytes) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    auto* data = new QMimeData;
    // QByteArray copies the bytes here, so the clipboard does not depend on the caller's vector.
    data->setData(QString::fromStdString(format), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<qsizetype>(bytes.size())));
    clipboard->setMimeData(data);  // the clipboard owns it from here
    return true;
  };
  host.getClipboard = [](const std::string& format) -> std::optional<std::vector<uint8_t>> {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    const QString name = QString::fromStdString(format);
    // No value means the format is absent; an empty vector means it is there but holds no bytes.
    if (!data || !data->hasFormat(name)) return std::nullopt;
    const QByteArray bytes = data->data(name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
  host.hasClipboard = [](const std::string& format) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasFormat(QString::fromStdString(format));
  };
  host.openUrl = [](const std::u16string& url) { return QDesktopServices::openUrl(QUrl(Q(url))); };
  host.beep = [] { QApplication::beep(); };
  // Only a running event loop can be ended. Before it runs (a failure during start-up) the
  // caller returns the code itself; asking Qt to exit then would only make the next dialogue
  // return at once, unanswered.
  host.quit = [](int code) {
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(code);
  };
  InstallHost(std::move(host));
}

}  // namespace tessaly
