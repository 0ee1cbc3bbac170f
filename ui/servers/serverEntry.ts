/** One saved element of the servers tree: a host or a group. Field names are the stored ones. */
export interface ServerEntry {
  id: string;
  name: string;
  is_group: boolean;
  host?: string;
  fixed?: boolean;
  group_id?: string;
}
