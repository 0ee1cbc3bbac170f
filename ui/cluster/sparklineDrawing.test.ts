import { describe, expect, it } from 'vitest';
import { drawSparkline, type SparklineContext, type SparklineInput } from './sparklineDrawing';

type Call = [string, ...unknown[]];

/** A canvas context that records every call and every style set, in order. */
function recordingContext() {
  const calls: Call[] = [];
  const target: Record<string, unknown> = {};
  const ctx = new Proxy(target, {
    get(_t, name: string) {
      if (name === 'createLinearGradient') {
        return (...args: unknown[]) => {
          calls.push(['createLinearGradient', ...args]);
          return { addColorStop: (...stop: unknown[]) => calls.push(['addColorStop', ...stop]) };
        };
      }
      return (...args: unknown[]) => calls.push([name, ...args]);
    },
    set(_t, name: string, value: unknown) {
      calls.push([`${name}=`, typeof value === 'object' ? 'gradient' : value]);
      return true;
    },
  }) as unknown as SparklineContext;
  return { ctx, calls };
}

const base: SparklineInput = {
  width: 248,
  height: 96,
  ratio: 2,
  metricName: 'count',
  points: [],
  min: null,
  max: null,
  color: null,
  olderCaption: 'older',
  nowCaption: 'now',
};

function draw(input: Partial<SparklineInput>) {
  const { ctx, calls } = recordingContext();
  drawSparkline(ctx, { ...base, ...input });
  return calls;
}

const named = (calls: Call[], name: string) => calls.filter((c) => c[0] === name);

describe('drawSparkline', () => {
  it('scales by the device pixel ratio, clears, and draws the grid labels of the range', () => {
    const calls = draw({ metricName: 'os.cpu.percent', points: [20, 40] });
    expect(calls[0]).toEqual(['setTransform', 2, 0, 0, 2, 0, 0]);
    expect(calls[1]).toEqual(['clearRect', 0, 0, 248, 96]);
    // PH = 68: hi at y 8, middle at 42, lo at 76.
    expect(named(calls, 'fillText').slice(0, 3)).toEqual([
      ['fillText', '100%', 36, 8],
      ['fillText', '50%', 36, 42],
      ['fillText', '0%', 36, 76],
    ]);
    expect(named(calls, 'moveTo').slice(0, 3)).toEqual([
      ['moveTo', 40, 8],
      ['moveTo', 40, 42],
      ['moveTo', 40, 76],
    ]);
  });

  it('draws one sample as a single point in the middle, without a filled area', () => {
    const calls = draw({ points: [5], min: 0, max: 10 });
    expect(named(calls, 'createLinearGradient')).toEqual([]);
    expect(named(calls, 'fill')).toHaveLength(1);
    // xa 44, xb 234: the middle is 139; 5 of 0..10 lies at y 42.
    expect(named(calls, 'arc')).toEqual([['arc', 139, 42, 3.5, 0, Math.PI * 2]]);
    expect(named(calls, 'fillText').slice(0, 3).map((c) => c[1])).toEqual(['10', '5', '0']);
  });

  it('spreads points over the width, fills under the line with the colour at two alphas, and marks the last point', () => {
    const calls = draw({ points: [0, 5, 10], min: 0, max: 10, color: ' #3366cc ' });
    expect(named(calls, 'createLinearGradient')).toEqual([['createLinearGradient', 0, 8, 0, 76]]);
    expect(named(calls, 'addColorStop')).toEqual([
      ['addColorStop', 0, '#3366cc55'],
      ['addColorStop', 1, '#3366cc08'],
    ]);
    const lineStart = calls.findIndex((c) => c[0] === 'strokeStyle=' && c[1] === '#3366cc');
    expect(calls.slice(lineStart, lineStart + 4)).toEqual([
      ['strokeStyle=', '#3366cc'],
      ['lineWidth=', 2],
      ['lineJoin=', 'round'],
      ['lineCap=', 'butt'],
    ]);
    // Values at the range edges sit on the band from 12 to 72.
    expect(named(calls, 'lineTo').slice(3, 6)).toEqual([
      ['lineTo', 44, 72],
      ['lineTo', 139, 42],
      ['lineTo', 234, 12],
    ]);
    expect(named(calls, 'arc')).toEqual([['arc', 234, 12, 3.5, 0, Math.PI * 2]]);
    expect(calls.slice(-3)).toEqual([
      ['fillStyle=', 'rgba(255,255,255,0.35)'],
      ['fillText', 'older', 40 + 198 * 0.2, 78],
      ['fillText', 'now', 40 + 198 * 0.8, 78],
    ]);
  });

  it('uses the default colour for a blank one and a flat translucent fill for a named colour', () => {
    expect(named(draw({ points: [1, 2], color: '  ' }), 'addColorStop')[0]).toEqual(['addColorStop', 0, '#e8b84a55']);
    const named2 = draw({ points: [1, 2], color: 'red' });
    expect(named(named2, 'createLinearGradient')).toEqual([]);
    expect(named2).toContainEqual(['globalAlpha=', 0.15]);
  });

  it('draws only grid and captions without points, and treats a missing ratio as 1', () => {
    const calls = draw({ points: [NaN, 'x'], ratio: 0 });
    expect(calls[0]).toEqual(['setTransform', 1, 0, 0, 1, 0, 0]);
    expect(named(calls, 'arc')).toEqual([]);
    expect(named(calls, 'fillText')).toHaveLength(5);
  });
});
