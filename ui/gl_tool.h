// The developer tools panel (development builds). The player's death calls Over(), which does
// nothing; the panel's issue adds the switches.
#pragma once

class GlTool {
 public:
  static void Over() {}
};
