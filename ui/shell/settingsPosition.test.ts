import { describe, expect, it } from 'vitest';
import { placeSettingsPanel } from './settingsPosition';

const base = { buttonRight: 500, buttonBottom: 40, panelWidth: 220, panelHeight: 300, windowWidth: 1000, windowHeight: 800 };

describe('settings panel placement', () => {
  it.each([
    ['right-aligned under the button', {}, { left: 280, top: 44 }],
    ['button at the right edge stays 8 px inside', { buttonRight: 1000 }, { left: 772, top: 44 }],
    ['button beyond the right edge', { buttonRight: 1040 }, { left: 772, top: 44 }],
    ['never left of 8 px', { buttonRight: 100 }, { left: 8, top: 44 }],
    ['unmeasured panel counts as 220 wide and 0 high', { panelWidth: 0, panelHeight: 0, windowHeight: 50 }, { left: 280, top: 44 }],
    ['too low moves up to 8 px from the bottom', { buttonBottom: 600 }, { left: 280, top: 492 }],
    ['taller than the window sticks to the top', { panelHeight: 900 }, { left: 280, top: 8 }],
    ['fractions are rounded', { buttonRight: 500.6, buttonBottom: 40.4, panelWidth: 220.2 }, { left: 280, top: 44 }],
  ])('%s', (_name, overrides, expected) => {
    expect(placeSettingsPanel({ ...base, ...overrides })).toEqual(expected);
  });
});
