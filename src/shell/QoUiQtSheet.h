// The Qt property sheet: one tab of pages (CPyxSheet) made into a dialog whose page widgets
// are generated from each page's bindings, in their order: a group title frames what
// follows, a static before a field labels it, a radio group stacks its buttons. The tab's
// size in dialog units becomes pixels through the font's metrics.
#pragma once
#include <QDialog>
#include <QFileDialog>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "pages/QoUiPageFramework.h"

struct QoTUiPanelRec;
// Makes and shows the property sheet of the class's tab (the first object's class when null)
// for the objects (the first alone when the list is null or empty), with the page named
// `activePage` in front (the tab's first page when null or not shown), titled `title` (when
// empty "%s - %s Properties" of the first object's name, ", ..." behind it for several, and
// the tab). A set `word` becomes every page's argument. Answers the dialog; null with an
// error (and a warning, unless modal) when the tab has no page. A modal sheet runs before it
// answers and is gone then.
// The open-window record, when given, keeps the sheet and its objects' data while the sheet
// is up. Opened by a request (`noRequest` false), the record's request is the sheet request:
// the objects, class, tab, page in front, title and word the caller leaves unset come from
// it; opened without one, the record's request word is not read.
QDialog* QoUiShowPropSheet(const char* first, const std::vector<std::string>* objects,
                           const char* className, const char* tab, const char* activePage,
                           const char* title, QoWord word, QoTUiPanelRec* record, bool noRequest,
                           bool modal, QWidget* parent, QoErr& err);
// The same for the tab's first page, as the user opens it.
QDialog* QoUiQtOpenSheet(const std::vector<std::string>& objects, const std::string& className,
                         const std::string& tab, const std::string& title, bool modal,
                         QWidget* parent);
// The same for pages given by the caller (a sub-dialog whose pages carry its argument, a
// tool), sized in dialog units, with the buttons of the mask (1 OK, 2 Apply, 4 Cancel,
// 8 Help), and the page named `active` in front.
QDialog* QoUiQtOpenPages(const std::vector<std::string>& objects, const std::string& tab,
                         std::vector<QoTUiPageDesc> pages, int32_t width, int32_t height,
                         const std::string& title, bool modal, QWidget* parent,
                         int32_t buttons = 15, const std::string& active = "");
// The error page of a window or page that could not be made: its name, why, and the object.
class CTabERROR : public QWidget {
 public:
  CTabERROR(const std::string& name, const std::string& message, const std::string& object,
            QWidget* parent);
};
// The directory chooser, built on the file dialog without the platform's own look: run
// modally from the initial directory, it answers the chosen directory (empty on Cancel).
class CDirPicker : public QFileDialog {
 public:
  CDirPicker(QWidget* parent, const std::string& title, const std::string& directory);
  std::string Pick();
};
// The first run's question for the user's working folder: what the folder holds, that the
// demonstration scenario is copied into it, and a folder of its own under the home folder
// proposed. OK takes the field's folder (a folder of its own where it names the home folder
// itself) and makes it; a folder that cannot be made is said and the dialog stays.
class QLineEdit;
class CWorkDirDialog : public QDialog {
 public:
  CWorkDirDialog(QWidget* parent, const std::string& account, const std::string& homeFolder);
  QLineEdit* Field() const { return field_; }
  // The folder made on OK, empty after Cancel.
  std::string Chosen() const { return chosen_; }
  std::string Run();
  void accept() override;

 private:
  QLineEdit* field_ = nullptr;
  std::string home_, chosen_;
};
// The error page in a dialog of its own, modeless, shown only where the user can be asked.
QDialog* QoUiQtShowErrorPage(const std::string& name, const std::string& message,
                             const std::string& object, QWidget* parent);
// The close-approach tool's Advanced sub-dialog, modal, on the tool page's block.
struct QoTUiClsApp;
void QoUiQtOpenClsApAdv(QoTUiClsApp* tool);
// The pages of a class's registered tab (one of QoUiGetSheetTabs), in order.
std::vector<QoTUiPageDesc> QoUiSheetPages(const std::string& className, const std::string& tab,
                                          int32_t* width, int32_t* height);
// The title of a page's tab: the page's name as the user reads it, where the name the page is
// registered under (and its messages are named after) is a short form ("AzElMask").
std::string QoUiPageTitle(const std::string& page);
// The file chooser's filters of a file field: one per extension, matching it in either
// case; ".*" is every file. Empty when any file will do.
std::string QoUiQtFileFilter(const QoTUiFile& f);
// A window chooser's filter of one kind of file: "Satellite Files (*.sa)", "CSV files (*.csv)"
// where the kind says only "Files", "All files (*)" for any suffix.
std::string QoUiFilterText(const std::string& kind, const std::string& suffix);
// The control a sheet makes of one of its widgets (an edit, a box, a list view...).
std::unique_ptr<CQoControl> QoUiQtControl(QWidget* widget);
// The unit a field's value is shown in ("deg", "km", "UTCG"); empty for plain numbers and texts.
std::string QoUiQtUnitText(const QoTUiEdit& edit);
// Dialog units to pixels in the application font.
void QoUiDialogUnitsToPixels(int32_t du_x, int32_t du_y, int& px, int& py);
