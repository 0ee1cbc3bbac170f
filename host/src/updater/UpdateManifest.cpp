/*
 * Reads an update manifest in JSON into an UpdateOffer for one platform. It takes a top-level
 * semantic version, and from platforms.<platform> an https url and a non-empty signature text.
 * pub_date and notes are optional, and the parsed JSON is kept whole in the offer.
 */
#include "updater/UpdateManifest.h"

namespace zentavo {

namespace {

constexpr std::size_t kMaxUrl = 8 * 1024;
constexpr std::size_t kMaxSignature = 8 * 1024;
constexpr std::size_t kMaxNotes = 64 * 1024;

bool isHttpsUrl(std::string_view url) {
  constexpr std::string_view kPrefix = "https://";
  // Requires at least one character after the scheme and at most kMaxUrl bytes.
  if (url.size() <= kPrefix.size() || url.size() > kMaxUrl) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPrefix[i]) return false;
  }
  for (unsigned char c : url) {
    // A space, control byte or DEL anywhere rejects the url; bytes above 0x7f are allowed.
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::optional<std::string> optionalText(const nlohmann::json& object, const char* name) {
  auto found = object.find(name);
  // A missing or non-string field gives no value rather than an error.
  if (found == object.end() || !found->is_string()) return std::nullopt;
  const auto& text = found->get_ref<const std::string&>();
  // Longer text is cut to its first kMaxNotes bytes instead of being rejected. This limit applies
  // to pub_date as well.
  if (text.size() > kMaxNotes) return text.substr(0, kMaxNotes);
  return text;
}

}  // namespace

Outcome<UpdateOffer> parseUpdateManifest(std::string_view text, std::string_view platform) {
  if (text.size() > kMaxManifestBytes) return fail("the update manifest is too large");
  // Parsing with exceptions turned off makes invalid JSON come back as a discarded value, which is
  // checked next.
  nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return fail("the update manifest is not a JSON object");

  auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) return fail("the update manifest has no version");
  UpdateOffer offer;
  offer.versionText = version->get<std::string>();
  auto parsed = SemanticVersion::parse(offer.versionText);
  // The version must parse as a semantic version. Its text is kept beside the parsed form.
  if (!parsed) return fail("the update manifest's version is " + parsed.error());
  offer.version = parsed.value();

  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) return fail("the update manifest has no platforms");
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end() || !entry->is_object()) {
    return fail("the update manifest has no entry for " + std::string(platform));
  }
  auto url = entry->find("url");
  if (url == entry->end() || !url->is_string() || !isHttpsUrl(url->get_ref<const std::string&>())) {
    return fail("the update manifest's " + std::string(platform) + " entry has no https url");
  }
  auto signature = entry->find("signature");
  // The signature is only checked for presence and size here; its content is not parsed.
  if (signature == entry->end() || !signature->is_string() || signature->get_ref<const std::string&>().empty() ||
      signature->get_ref<const std::string&>().size() > kMaxSignature) {
    return fail("the update manifest's " + std::string(platform) + " entry has no signature");
  }
  offer.url = url->get<std::string>();
  offer.signature = signature->get<std::string>();
  offer.date = optionalText(manifest, "pub_date");
  offer.notes = optionalText(manifest, "notes");
  offer.raw = std::move(manifest);
  return offer;
}

}  // namespace zentavo
