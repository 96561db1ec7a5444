// The tester list: a text file of union ids at the game server's root. When the player's stored
// union id is listed, the lottery pool switches into its test mode (never back). The account
// panel shows the id in a field that the player can copy.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class Lottery;

class InternalTesting : public engine::Component {
 public:
  engine::Ref<Lottery> lottery;
  std::string unionId;
  engine::Ref<engine::InputField> inputField;

  void Start() override;
  // The field's text to the clipboard, and the toast "复制成功".
  void Copy();
  bool checkRunning() const { return check_.IsRunning(); }

 private:
  engine::Routine CheckTesterList();
  engine::RoutineHandle check_;
};
