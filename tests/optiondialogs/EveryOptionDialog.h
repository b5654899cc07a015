/*
 * Builds one set of option records and points the shared dialogs at them, so that a test can post
 * a dialog with no session behind it. The constructor first gives each record its defaults through
 * Init, then stores the addresses of its own members in the dialogs. The dialogs are held by
 * reference and not owned, so an instance has to stay alive while one of them is posted.
 */
#pragma once
// The option record of every tool, set up as a new session has them and handed to the
// process-wide option dialogs, for tests that post each dialog in turn.

#include <string>
#include <vector>

#include "optiondialogs/AntecedoForm.h"
#include "optiondialogs/ArborlookForm.h"
#include "optiondialogs/AssocForm.h"
#include "optiondialogs/ClassifierForm.h"
#include "optiondialogs/DensecloudForm.h"
#include "optiondialogs/GeoshadeForm.h"
#include "optiondialogs/PointfieldForm.h"

struct EveryOptionDialog {
  tooloptions::ArborlookOptions tree;
  tooloptions::GeoshadeOptions map;
  tooloptions::PointfieldOptions scatter;
  tooloptions::DensecloudOptions splat;
  tooloptions::AssocOptions rules;
  tooloptions::AntecedoOptions viewer;
  // Has no dialog reference below: a test hands this record to postClassifierSettings itself.
  tooloptions::ClassifyOptions classify;
  // Stays empty, which is not the same as a null list: GetSliderInfo clears usingManual for an
  // empty list and leaves it alone for a null one.
  std::vector<std::string> noIndexNames;
  optiondialogs::ArborlookOptionsDialog& treeDialog = optiondialogs::getTheArborlookOptionsDialog();
  optiondialogs::GeoshadeOptionsDialog& mapDialog = optiondialogs::getTheGeoshadeOptionsDialog();
  optiondialogs::MDTrailOptionsDialog& scatterDialog = optiondialogs::getTheMDTrailOptionsDialog();
  optiondialogs::DensecloudOptionsDialog& splatDialog =
      optiondialogs::getTheDensecloudOptionsDialog();
  optiondialogs::AssocOptionsDialog& rulesDialog = optiondialogs::getTheAssocOptionsDialog();
  optiondialogs::AntecedoOptionsDialog& viewerDialog = optiondialogs::getTheAntecedoOptionsDialog();

  EveryOptionDialog() {
    for (tooloptions::ToolOptions* r : std::initializer_list<tooloptions::ToolOptions*>{
             &tree, &map, &scatter, &splat, &rules, &viewer, &classify})
      r->Init();
    classify.label = "region";
    treeDialog.options = &tree;
    mapDialog.options = &map;
    mapDialog.arrayedColumns = &noIndexNames;
    scatterDialog.options = &scatter;
    scatterDialog.arrayedColumns = &noIndexNames;
    splatDialog.options = &splat;
    rulesDialog.options = &rules;
    viewerDialog.options = &viewer;
  }
  // A copy would leave the dialogs pointing at the records of the source object.
  EveryOptionDialog(const EveryOptionDialog&) = delete;
  EveryOptionDialog& operator=(const EveryOptionDialog&) = delete;
};
