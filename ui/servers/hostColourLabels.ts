import type { MessageKey } from '../i18n/messageKeys';
import type { HostColour } from './serverEntry';

/** The name of each host colour, for the choice and for screen readers. */
export const HOST_COLOUR_LABELS: Record<HostColour, MessageKey> = {
  green: 'connection.colourGreen',
  amber: 'connection.colourAmber',
  red: 'connection.colourRed',
};
