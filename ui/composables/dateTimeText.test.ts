import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n/i18n';
import { appDateTimeText, dateTimeText } from './dateTimeText';

const moment = new Date(2026, 11, 15, 16, 29, 35);

describe('dateTimeText', () => {
  afterEach(() => {
    i18n.global.locale.value = 'en';
  });

  it.each<[string, string]>([
    ['en', '12/15/2026, 4:29:35 PM'],
    ['de', '15.12.2026, 16:29:35'],
    ['pt', '15/12/2026, 16:29:35'],
    ['ja', '2026/12/15 16:29:35'],
  ])('writes a moment the %s way', (locale, expected) => {
    expect(dateTimeText(moment, locale).replace(/\s/g, ' ')).toBe(expected);
  });

  it('falls back to the platform for a tag that is not a language', () => {
    expect(dateTimeText(moment.getTime(), 'not a tag!')).toBe(moment.toLocaleString());
  });

  it('follows the app\'s language', () => {
    i18n.global.locale.value = 'de';
    expect(appDateTimeText(moment)).toBe('15.12.2026, 16:29:35');
  });
});
