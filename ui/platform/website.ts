// The maker's web site. The base URL is fixed at build time; "" means the build has none,
// and then nothing links to or talks to the site.

export function websiteBaseUrl(): string {
  return __WEBSITE_BASE_URL__;
}

/** Base URL, "/", the locale code trimmed and lower-cased, "/" (base URL and "/" for no code). */
export function localizedWebsiteLink(baseUrl: string, localeCode: string): string {
  const code = localeCode.trim().toLowerCase();
  return code ? `${baseUrl}/${code}/` : `${baseUrl}/`;
}

/** The host name shown as the link text. */
export function websiteHostName(baseUrl: string): string {
  try {
    return new URL(baseUrl).hostname;
  } catch {
    return baseUrl;
  }
}

export function usagePingUrl(baseUrl: string): string {
  return `${baseUrl}/api/desktop-active`;
}
