#pragma once
// QwPrintDialog: asks for a printer and a number of copies (a whole number from 1 to 999; OK
// keeps the dialog up otherwise), then hands a file to the spool command ("lp" unless the resource
// "printCommand" names another), started by argument list.

#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/host/Process.h"  // before X headers, whose Status macro it would meet
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Form.h"

/// The spool command's arguments; an empty printer means the default one.
[[nodiscard]] std::vector<std::string> spoolArguments(const std::string& command,
                                                      const std::string& printer, int copies,
                                                      const std::string& file);

class QwPrintDialog : public QwGenericDialog {
 public:
  QwPrintDialog();
  Widget createDialog(Widget parent) override;
  void ok() override;
  /// After an OK reply (the owner posts the dialog): hands `file` to the spool command with the
  /// chosen printer and copies. An error says why nothing printed.
  [[nodiscard]] base::Result<void> spool(const std::string& file) const;

 private:
  std::unique_ptr<qw::form::Form> form_;
};
