// Finding a highlighted path in a shown JSON tree.
import { PATH_ATTRIBUTE } from './jsonTreeMarkup';

export interface RevealedPath {
  item: HTMLElement;
  /** False when the tree lacks the path and `item` is the nearest branch above where it would be. */
  exact: boolean;
}

/** The path and each path it extends ("a", "a.b" and "a.b.c" for "a.b.c"), shortest first. */
export function pathAndAncestors(path: string): string[] {
  const paths: string[] = [];
  for (let dot = path.indexOf('.'); dot !== -1; dot = path.indexOf('.', dot + 1)) paths.push(path.slice(0, dot));
  paths.push(path);
  return paths;
}

/** The shown item marked with `path` (a highlighted item or a branch holding one), or null. */
export function findMarkedItem(root: ParentNode, path: string): HTMLElement | null {
  // Compared as text: a path may hold any character, and no selector has to be written for it.
  for (const item of root.querySelectorAll<HTMLElement>(`[${PATH_ATTRIBUTE}]`)) {
    if (item.getAttribute(PATH_ATTRIBUTE) === path) return item;
  }
  return null;
}
