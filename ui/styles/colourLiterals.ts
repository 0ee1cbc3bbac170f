/**
 * Finds colours written out in style text (CSS sheets, `<style>` blocks, SVG paint attributes),
 * so that every colour of the interface comes from the tokens sheet.
 */

// The CSS named colours (CSS Color Module Level 4), without the keywords that are no colour of
// their own (transparent, currentColor, inherit…).
const NAMED_COLOURS = new Set(
  (
    'aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown ' +
    'burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan ' +
    'darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid ' +
    'darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet ' +
    'deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ' +
    'ghostwhite gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki ' +
    'lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow ' +
    'lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray ' +
    'lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine ' +
    'mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen ' +
    'mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace ' +
    'olive olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred ' +
    'papayawhip peachpuff peru pink plum powderblue purple rebeccapurple red rosybrown royalblue ' +
    'saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey ' +
    'snow springgreen steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow ' +
    'yellowgreen'
  ).split(' '),
);

const HEX_OR_FUNCTION = /#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\(/gi;
const DECLARATION = /([-\w]+)\s*:\s*([^;{}]+)(?=[;}])/g;
const PAINT_ATTRIBUTE = /\b(?:fill|stroke|color|stop-color|flood-color|lighting-color)\s*=\s*"([^"]*)"/gi;

function literalsInValue(value: string): string[] {
  const withoutUrls = value.replace(/url\([^)]*\)/gi, '').replace(/var\([^)]*\)/gi, '');
  const found = [...withoutUrls.matchAll(HEX_OR_FUNCTION)].map((m) => m[0]);
  for (const word of withoutUrls.toLowerCase().match(/[a-z][a-z0-9-]*/g) ?? []) if (NAMED_COLOURS.has(word)) found.push(word);
  return found;
}

/** Colour literals in the declarations of a style sheet's text. */
export function colourLiteralsInCss(css: string): string[] {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, '');
  const found: string[] = [];
  for (const [, property, value] of text.matchAll(DECLARATION)) {
    if (property.startsWith('--')) continue; // a token's definition
    found.push(...literalsInValue(value));
  }
  return found;
}

/** Colour literals in a single-file component: its style blocks and the paint attributes of its template. */
export function colourLiteralsInComponent(source: string): string[] {
  const found: string[] = [];
  for (const [, css] of source.matchAll(/<style\b[^>]*>([\s\S]*?)<\/style>/g)) found.push(...colourLiteralsInCss(css));
  const template = source.match(/<template>([\s\S]*)<\/template>/)?.[1] ?? '';
  for (const [, value] of template.matchAll(PAINT_ATTRIBUTE)) found.push(...literalsInValue(value));
  return found;
}
