/*
 * Shows a small form for a printer and a copy count, then runs a spool command with what was
 * entered. createDialog builds the form that ok and spool read; ok lets the dialog go only with a
 * valid count. spool reads the fields again when the owner calls it, so it uses what the form
 * holds at that moment.
 */
#include "platform/qwframe/PrintDialog.h"

#include <cstdlib>

#include "platform/host/Process.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Xt.h"

std::vector<std::string> spoolArguments(const std::string& command, const std::string& printer,
                                        int copies, const std::string& file) {
  // A count below 1 is raised here, so 0 and -3 both become "1" even for a caller that has not
  // gone through ok.
  std::vector<std::string> argv{command, "-n", std::to_string(copies < 1 ? 1 : copies)};
  if (!printer.empty()) {
    argv.push_back("-d");
    argv.push_back(printer);
  }
  // "--" ends the options, so a file name starting with a dash is still taken as a file. "lp",
  // printer "laser", 2 copies and "a.ps" give: lp -n 2 -d laser -- a.ps
  argv.push_back("--");
  argv.push_back(file);
  return argv;
}

QwPrintDialog::QwPrintDialog() : QwGenericDialog("printDialog") {
  setButtonLabels("Print", nullptr);
}

Widget QwPrintDialog::createDialog(Widget parent) {
  Widget box = QwGenericDialog::createDialog(parent);
  // A program titles the dialog by resource ("*printDialog*title"); a title set in code wins.
  qw::setLabel(box, QwGetResource(box, "title", "Title", "Print"), XmNdialogTitle);
  using namespace qw::form;
  form_ = std::make_unique<Form>(
      box,
      column("printForm",
             {row("printerRow",
                  {label("printerLabel", "Printer:").min(70, 0), field("printer", 20).growing()}),
              row("copiesRow", {label("copiesLabel", "Copies:").min(70, 0), field("copies", 4)})}));
  const char* printer = std::getenv("PRINTER");
  form_->setText("printer", printer ? printer : "");
  form_->setText("copies", "1");
  return box;
}

void QwPrintDialog::ok() {
  std::string copies = form_->text("copies");
  char* end = nullptr;
  long n = std::strtol(copies.c_str(), &end, 10);
  // For "3x" strtol leaves end at the x, so the text is refused; a number too large for a long
  // comes back as LONG_MAX and fails the upper bound.
  if (copies.empty() || *end != '\0' || n < 1 || n > 999) {
    getTheWarningDialog()->post("The number of copies must be a whole number from 1 to 999.");
    return;  // the dialog stays up
  }
  QwDialogManager::ok();
}

base::Result<void> QwPrintDialog::spool(const std::string& file) const {
  // The form exists only once createDialog has run.
  if (!form_) return base::fail("nothing was chosen to print with");
  std::string command =
      QwGetResource(theApplication->topShell(), "printCommand", "PrintCommand", "lp");
  host::SpawnOptions options;
  options.argv = spoolArguments(command, form_->text("printer"),
                                std::atoi(form_->text("copies").c_str()), file);
  options.nullInput = true;
  base::Result<host::ExitStatus> status = host::run(options);
  if (!status) return status.error();
  if (!status->success())
    return base::fail("The print command \"", command, "\" failed: ", status->describe(), ".");
  return {};
}
