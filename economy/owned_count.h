// How many of a weapon or role the player owns, kept in the key-value store beside an unsalted
// check value: Base64(SHA-256(name + "_" + count)). Owned means the check value matches and the
// count is above 0. Shared by FP_WeaponData ("WeaponHash_") and roleData ("RoleHash_").
#pragma once

#include <string>
#include <string_view>

class OwnedCount {
 public:
  // Keys: name + "_count" and hashPrefix + name.
  OwnedCount(std::string_view name, std::string_view hashPrefix);

  int GetCount() const;
  // A missing check value is created for the stored count and accepted: saves from before the
  // check values existed hold counts without them.
  bool ValidateData() const;
  bool WhetherOrNotToHave() const;
  // Writes the count, then the check value of the count read back, in one transaction, and
  // flushes. `errorText` prefixes the log line of a failed write.
  void SetCount(int count, std::string_view errorText) const;
  // One more (a count at the top of its range stays there).
  void Increment(std::string_view errorText) const;
  void SaveHash() const;

  static std::string GenerateHash(std::string_view text);

 private:
  std::string CheckValueOfStoredCount() const;

  std::string name_;
  std::string countKey_;
  std::string hashKey_;
};
