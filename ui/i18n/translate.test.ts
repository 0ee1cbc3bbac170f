import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from './i18n';
import type { MessageKey } from './messageKeys';
import { translate } from './translate';

describe('translate', () => {
  afterEach(() => {
    i18n.global.locale.value = 'en';
    i18n.global.setLocaleMessage('xx', {});
  });

  it('looks in the current language, then English, then answers the key', () => {
    i18n.global.setLocaleMessage('xx', { common: { save: 'Sichern' } });
    i18n.global.locale.value = 'xx';
    expect(translate('common.save')).toBe('Sichern');
    expect(translate('common.cancel')).toBe('Cancel');
    expect(translate('common.noSuchKey' as MessageKey)).toBe('common.noSuchKey');
    expect(translate('servers.errors.aliasRequired')).toBe('Please add alias');
    // A section is not a message, and names of object members are not keys.
    expect(translate('servers.errors' as MessageKey)).toBe('servers.errors');
    expect(translate('common.constructor' as MessageKey)).toBe('common.constructor');
  });

  it('fills placeholders and leaves unknown ones and special characters alone', () => {
    i18n.global.setLocaleMessage('xx', {
      a: { b: 'Mail @{name} | 100% ${cost} {missing} {name}' },
    });
    i18n.global.locale.value = 'xx';
    expect(translate('a.b' as MessageKey, { name: 'x{count}' })).toBe('Mail @x{count} | 100% ${cost} {missing} x{count}');
    expect(translate('cluster.nodesTotal', { total: 0 })).toBe('Total nodes: 0');
    expect(translate('common.saveFileFailed', { detail: null })).toBe('Could not save file: null');
  });
});

describe('message keys', () => {
  it('are checked against the English catalog by the type check', () => {
    const known: MessageKey = 'servers.errors.aliasRequired';
    // @ts-expect-error a misspelt key is not a message key
    const misspelt: MessageKey = 'servers.errors.aliasRequried';
    // @ts-expect-error a section is not a message key
    const section: MessageKey = 'servers.errors';
    expect([known, misspelt, section].map((key) => translate(key) !== key)).toEqual([true, false, false]);
  });
});
