// When the server bar's authentication panel is open: opened by its toggle, closed by the toggle,
// by Clear, by a change of the host and once the host field is left.
import { ref, watch } from 'vue';
import { useConnectionStore } from './useConnectionStore';

export function useAuthPanel() {
  const connection = useConnectionStore();
  const open = ref(false);
  // Counts openings, so that leaving the host field closes only a panel that was already open
  // then, not one opened by the click that took the focus away.
  let openings = 0;

  watch(
    () => connection.host,
    () => {
      open.value = false;
    },
  );

  function toggle() {
    if (open.value) {
      open.value = false;
      return;
    }
    openings += 1;
    if (connection.auth.type === 'none') connection.setAuthType('basic');
    open.value = true;
    // The panel edits the fields of the host in the bar; a host without credentials offers Basic.
    void connection.settleHost(connection.host, { adoptHostless: true }).then(() => {
      if (open.value && connection.auth.type === 'none') connection.setAuthType('basic');
    });
  }

  /** The host field was left: the typed host takes effect with its own credentials, then the panel closes. */
  async function hostFieldLeft() {
    const opening = openings;
    await connection.settleHost(connection.host, { adoptHostless: true });
    if (opening === openings) open.value = false;
  }

  /** After Clear; a credential store that could not be reached keeps the panel open to show why. */
  function credentialsCleared() {
    if (!connection.credentialsErrorKey) open.value = false;
  }

  return { open, toggle, hostFieldLeft, credentialsCleared };
}
