/*
 * Builds each policy from fixed Chinese paragraphs and closes it with a shared contact section
 * that holds the caller's address. The functions keep no state and return a new string on each
 * call.
 */
#include "persistence/platform/privacy_texts.h"

namespace PrivacyTexts {
namespace {

// The heading is a parameter because its section number differs: the fifth in Haoyou, the fourth
// in the others.
std::string Contact(std::string_view heading, std::string_view email) {
  return std::string(heading) + "\n如您对本隐私政策或个人信息保护有任何疑问，请发送邮件至 " + std::string(email) +
         "，我们将尽快答复。";
}

}  // namespace

std::string NoPlatform(std::string_view contactEmail) {
  // The adjacent literals form one literal, which + then joins to the string from Contact; a +
  // between two literals would not compile.
  return "我们严格遵守法律法规，保护您的个人信息安全。请您仔细阅读以下条款：\n\n"
         "一、适用范围\n本游戏的金币、等级、装备等游戏数据仅保存在您的设备上，不会上传到任何服务器。\n\n"
         "二、信息使用\n本游戏使用的外部组件仅为游戏引擎，它不收集您的任何数据。除法律法规要求（例如防沉迷监管）"
         "或获得您的明确同意外，我们不会向任何第三方提供、出售或共享您的个人信息。\n\n"
         "三、信息存储\n所有游戏数据均保存在您的设备本地，卸载游戏时将一并删除。\n\n" +
         Contact("四、联系我们", contactEmail);
}

std::string Haoyou(std::string_view contactEmail) {
  // The extra disclosure section moves the contact to 五; adding or removing a section means
  // renumbering that heading.
  return "我们严格遵守法律法规，保护您的个人信息安全。本游戏为单机游戏，但因接入好游快爆 SDK以实现实名认证及防沉迷功能，"
         "需获取相关账户信息。请您仔细阅读以下条款：\n\n"
         "一、适用范围\n我们仅为实名认证及防沉迷获取您的好游快爆账号标识、昵称和头像；游戏数据仅保存在您的设备上。\n\n"
         "二、信息使用\n好游快爆 SDK 用于登录和防沉迷，需要获取设备的基本信息（例如 Android ID）。游戏引擎不收集您的任何数据。"
         "除法律法规要求或获得您的明确同意外，我们不会向任何第三方提供您的个人信息。\n\n"
         "三、信息披露\n仅在以下情形下披露您的信息：法律法规或政府主管部门要求时；为满足好游快爆的防沉迷监管要求时；"
         "您违反用户协议或危害游戏运行（例如使用作弊程序）时。\n\n"
         "四、信息存储\n游戏数据仅保存在您的设备上；好游快爆账号数据由好游快爆管理，本游戏无法访问。\n\n" +
         Contact("五、联系我们", contactEmail);
}

std::string TapTap(std::string_view contactEmail) {
  return "我们严格遵守法律法规，保护您的个人信息安全。本游戏为单机游戏，但因接入 TapTap SDK以实现登录、实名认证及防沉迷功能，"
         "需获取相关账户信息。请您仔细阅读以下条款：\n\n"
         "一、适用范围\n我们仅为登录、实名认证及防沉迷获取您的 TapTap 账号标识和昵称；游戏数据保存在您的设备上，"
         "登录后可由您自行选择上传到 TapTap 云存档。\n\n"
         "二、信息使用\nTapTap SDK 用于登录、防沉迷、排行榜和云存档，需要获取设备的基本信息。游戏引擎不收集您的任何数据。"
         "除法律法规要求或获得您的明确同意外，我们不会向任何第三方提供、出售或共享您的个人信息。\n\n"
         "三、信息存储\n游戏数据保存在您的设备上，卸载游戏时将一并删除；云存档由 TapTap 保管，您可以随时删除。\n\n" +
         Contact("四、联系我们", contactEmail);
}

}  // namespace PrivacyTexts
