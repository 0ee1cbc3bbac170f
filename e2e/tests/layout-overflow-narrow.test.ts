// The layout check at 700 px, in a file of its own (see layoutWidths.ts).
import { measureLayoutAt } from './layoutWidths.js';

measureLayoutAt([700]);
await import('./layout-overflow.test.js');
